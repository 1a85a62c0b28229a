#include "NetUtils.h"

#include "SM4.h"

// The reply envelope on its own, apart from the transfer code, so that a parser fuzzer can build it
// from a handful of sources.

nlohmann::json NetUtils::decodeEnvelope(const QByteArray &body)
{
    nlohmann::json envelope;
    try {
        // The parser accepts UTF-8 only and rejects malformed sequences.
        envelope = nlohmann::json::parse(body.constBegin(), body.constEnd());
    } catch (const nlohmann::json::exception &error) {
        throw ReplyDecodeError(std::string("the reply is not JSON: ") + error.what());
    }
    if (!envelope.is_object())
        throw ReplyDecodeError("the reply is not a JSON object");
    const auto code = envelope.find("code");
    if (code == envelope.end() || !code->is_number_integer())
        throw ReplyDecodeError("the reply has no integer \"code\"");

    if (*code == 200) {
        const auto data = envelope.find("data");
        if (data == envelope.end() || !data->is_string())
            throw ReplyDecodeError("the reply has no \"data\" text");
        QString payloadText;
        try {
            payloadText = SM4::decrypt(QString::fromStdString(data->get_ref<const std::string &>()));
        } catch (const SM4DecryptError &error) {
            throw ReplyDecodeError(error.what());
        }
        nlohmann::json payload;
        try {
            payload = nlohmann::json::parse(payloadText.toStdString());
        } catch (const nlohmann::json::exception &error) {
            throw ReplyDecodeError(std::string("the payload is not JSON: ") + error.what());
        }
        if (!payload.is_object())
            throw ReplyDecodeError("the payload is not a JSON object");
        return payload;
    }

    std::optional<QString> message;
    const auto msg = envelope.find("msg");
    if (msg != envelope.end() && !msg->is_null()) {
        if (!msg->is_string())
            throw ReplyDecodeError("the reply's \"msg\" is not text");
        message = QString::fromStdString(msg->get_ref<const std::string &>());
    }
    throw NetException(message, *code == 401 ? NetErrorType::needLogin : NetErrorType::internalError);
}
