// The reply envelope of the service, its SM4 payload and every reply model read from it.
// The first byte chooses what the rest is:
//   0: the reply body as a server might send it;
//   1: a payload, enciphered with the reply key and PKCS#7 padding inside a well-formed envelope,
//      so that the fuzzer reaches the payload JSON and the models;
//   2: the same without padding (whole blocks, zero-filled), for the service's unpadding.
#include "FuzzCheck.h"
#include "OpenSslCiphers.h"
#include "core/AppSettings.h"
#include "network/NetException.h"
#include "network/NetUtils.h"
#include "network/models/AddChatModel.h"
#include "network/models/AppConfig.h"
#include "network/models/BaseModel.h"
#include "network/models/ChatInfoModel.h"
#include "network/models/ChatRes.h"
#include "network/models/CommunityPromptInfoModel.h"
#include "network/models/ModelReadError.h"
#include "network/models/PromptInfo.h"
#include "network/models/PromptInfoModel.h"
#include "network/models/SyncChatListModel.h"
#include "network/models/UserInfoModel.h"

#include <cstdint>

namespace {

template<typename Model>
void readModel(const nlohmann::json &payload)
{
    try {
        (void)Model::fromJson(payload);
    } catch (const ModelReadError &) {
        // A refused payload is an answer; any other exception escapes and is a finding.
    }
}

QByteArray envelopeOf(const QByteArray &cipher)
{
    return QByteArrayLiteral("{\"code\":200,\"data\":\"") + cipher.toHex() + QByteArrayLiteral("\"}");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray rest(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    static const QByteArray key = QByteArray::fromHex(AppSettings::replyKey());

    QByteArray body;
    switch (data[0] % 3) {
    case 0:
        body = rest;
        break;
    case 1:
        body = envelopeOf(OpenSslCiphers::sm4EncryptPadded(key, rest));
        break;
    default: {
        QByteArray blocks = rest;
        if (blocks.size() % 16 != 0)
            blocks.append(QByteArray(16 - blocks.size() % 16, '\0'));
        body = envelopeOf(OpenSslCiphers::sm4EncryptRaw(key, blocks));
        break;
    }
    }

    nlohmann::json payload;
    try {
        payload = NetUtils::decodeEnvelope(body);
    } catch (const ReplyDecodeError &) {
        return 0;
    } catch (const NetException &) {
        return 0;
    }
    if (!payload.is_object())
        fuzzInvariantBroken("decodeEnvelope returned a payload that is not an object");

    readModel<AddChatModel>(payload);
    readModel<AppConfig>(payload);
    readModel<BaseModel>(payload);
    readModel<ChatInfoModel>(payload);
    readModel<ChatRes>(payload);
    readModel<CommunityPromptInfoModel>(payload);
    readModel<PromptInfo>(payload);
    readModel<PromptInfoModel>(payload);
    readModel<SyncChatListModel>(payload);
    readModel<UserInfoModel>(payload);
    return 0;
}
