// The server-sent events of an OpenAI chat-completions reply: whatever the bytes, the parser
// ends the reply exactly once, and where the network cut the body never changes what it said.
// (Our hosts' failure marker is sent as a piece of its own without a line end, so a body that
// holds it is checked only for ending once.)
#include "StreamRun.h"
#include "chat/OpenAiStreamParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray cuts;
    QByteArray body;
    splitStreamInput(data, size, cuts, body);
    const StreamOutcome whole = runStream<OpenAiStreamParser>(body, {});
    const StreamOutcome cut = runStream<OpenAiStreamParser>(body, cuts);
    if (body.contains("norvo_error:"))
        return 0;
    // A reply that fails part-way may have handed on more or less of its text before the
    // failure, depending on the cuts; a reply that ends well must say the same in any pieces.
    if (!whole.done && !cut.done)
        return 0;
    if (!(whole == cut))
        fuzzInvariantBroken("the reply read differently when cut into other pieces");
    if (body.size() <= 512 && !(runStream<OpenAiStreamParser>(body, QByteArray(body.size(), '\1')) == whole))
        fuzzInvariantBroken("the reply read differently one byte at a time");
    return 0;
}
