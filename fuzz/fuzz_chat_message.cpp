// The stored message JSON of the message store ("chat_detail" rows): any text either reads as a
// message or is refused with a reason, and a message that was read writes a text that reads back
// as the same message.
#include "FuzzCheck.h"
#include "database/ChatMessage.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArrayView json(reinterpret_cast<const char *>(data), qsizetype(size));
    const ChatMessageRead read = ChatMessage::fromJson(json);
    if (!read) {
        if (read.error.isEmpty())
            fuzzInvariantBroken("a refused message carries no reason");
        return 0;
    }
    const QByteArray written = read.message->toJson();
    const ChatMessageRead again = ChatMessage::fromJson(written);
    if (!again)
        fuzzInvariantBroken("a message that was read wrote a text that does not read back");
    if (!(*again.message == *read.message))
        fuzzInvariantBroken("a message changed on its way through the store");
    if (again.message->toJson() != written)
        fuzzInvariantBroken("writing a message twice gave two texts");
    return 0;
}
