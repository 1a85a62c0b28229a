#include "ChatDrafts.h"

ChatDrafts &ChatDrafts::instance()
{
    static ChatDrafts drafts;
    return drafts;
}

bool ChatDrafts::keep(const QString &chatId, const QString &text)
{
    if (text == draft(chatId))
        return false;
    if (text.isEmpty())
        m_drafts.remove(chatId);
    else
        m_drafts.insert(chatId, text);
    return true;
}
