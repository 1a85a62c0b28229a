#include "CodeInputState.h"

CodeInputState::CodeInputState(QObject *parent) : QObject(parent) {}

QString CodeInputState::filterDigits(const QString &typed, int maxLength)
{
    QString digits;
    for (const QChar c : typed) {
        if (digits.size() >= maxLength)
            break;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    }
    return digits;
}

void CodeInputState::setMaxLength(int maxLength)
{
    m_maxLength = qMax(1, maxLength);
    emit textChanged();
}

QString CodeInputState::edit(const QString &typed)
{
    const QString filtered = filterDigits(typed, m_maxLength);
    if (filtered == m_text)
        return filtered;
    m_text = filtered;
    emit textChanged();
    if (m_text.size() == m_maxLength)
        emit completed(m_text);
    return filtered;
}
