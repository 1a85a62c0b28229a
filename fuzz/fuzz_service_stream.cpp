// The streamed chat reply of the service ("norvo_i:" content records and bare control records):
// whatever the bytes, the decoder ends the reply, and where the network cut the
// body never changes what a complete reply said.
#include "StreamRun.h"
#include "network/ServiceStreamDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray cuts;
    QByteArray body;
    splitStreamInput(data, size, cuts, body);
    checkCutsChangeNothing<ServiceStreamDecoder>(body, cuts, false);
    return 0;
}
