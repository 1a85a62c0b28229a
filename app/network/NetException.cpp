#include "NetException.h"

NetException::NetException(std::optional<QString> message, NetErrorType code)
    : m_message(std::move(message)), m_code(code), m_what(toString().toStdString())
{
}

QString NetException::codeName(NetErrorType code)
{
    switch (code) {
    case NetErrorType::needLogin:
        return QStringLiteral("needLogin");
    case NetErrorType::internalError:
        return QStringLiteral("internalError");
    case NetErrorType::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

QString NetException::toString() const
{
    return QStringLiteral("NetException{message: ") + m_message.value_or(QStringLiteral("null"))
           + QStringLiteral(", code: NetErrorType.") + codeName(m_code) + QLatin1Char('}');
}
