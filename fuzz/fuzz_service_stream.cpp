// The streamed chat reply of the service ("norvo_i:" content records and bare control records):
// whatever the bytes, the decoder ends the reply exactly once, and where the network cut the
// body never changes what it said.
#include "StreamRun.h"
#include "chat/ServiceStreamDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray cuts;
    QByteArray body;
    splitStreamInput(data, size, cuts, body);
    const StreamOutcome whole = runStream<ServiceStreamDecoder>(body, {});
    const StreamOutcome cut = runStream<ServiceStreamDecoder>(body, cuts);
    if (!(whole == cut))
        fuzzInvariantBroken("the reply read differently when cut into other pieces");
    // One byte at a time: every character and every record split at every position.
    if (body.size() <= 512 && !(runStream<ServiceStreamDecoder>(body, QByteArray(body.size(), '\1')) == whole))
        fuzzInvariantBroken("the reply read differently one byte at a time");
    return 0;
}
