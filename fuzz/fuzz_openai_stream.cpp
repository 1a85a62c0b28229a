// The server-sent events of an OpenAI chat-completions reply: whatever the bytes, the parser
// ends the reply exactly once, and where the network cut the body never changes what a complete
// reply said. (Our hosts send their failure marker as a piece of its own, without a line end, so
// a body that holds it is checked only for ending once.)
#include "StreamRun.h"
#include "network/OpenAiStreamParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray cuts;
    QByteArray body;
    splitStreamInput(data, size, cuts, body);
    if (body.contains("norvo_error:")) {
        runStream<OpenAiStreamParser>(body, cuts, true);
        return 0;
    }
    checkCutsChangeNothing<OpenAiStreamParser>(body, cuts, true);
    return 0;
}
