#include "ChatSettings.h"

#include "CatalogueText.h"

#include "database/DatabaseLog.h"
#include "database/MessageProvider.h"
#include "shell/ToastUtil.h"

namespace {

constexpr double tokenScale = 4000;

} // namespace

ChatSettings::ChatSettings(QObject *parent) : QObject(parent) {}

void ChatSettings::open(const QString &chatId, const QString &maxTokens)
{
    m_maxTokens = maxTokens;
    m_modelSettings.setChatId(chatId);
}

double ChatSettings::sliderPosition() const
{
    return m_maxTokens.toDouble() / tokenScale;
}

void ChatSettings::setSliderPosition(double position)
{
    if (position >= 0.1) {
        m_maxTokens = QString::number(static_cast<qint64>(position * tokenScale));
    } else {
        m_maxTokens = QStringLiteral("100");
        ToastUtil::show(catalogueText("maxTokensTips"));
    }
    emit maxTokensChanged();
}

void ChatSettings::save(MessageProvider &store)
{
    try {
        store.saveMaxTokens(m_maxTokens);
    } catch (const std::exception &error) {
        // The value applies to this screen; the list keeps its stored one. A store that refuses
        // writing shows its banner on the chat already: the log says which value was lost.
        qCWarning(norvoDb) << "The chat's token limit was not stored:" << error.what();
    }
    m_modelSettings.save();
    emit saved();
}
