#include "ChatDrafts.h"

ChatDrafts &ChatDrafts::instance()
{
    static ChatDrafts drafts;
    return drafts;
}

void ChatDrafts::keep(const QString &chatId, const QString &text)
{
    if (text.isEmpty())
        m_drafts.remove(chatId);
    else
        m_drafts.insert(chatId, text);
}
