/*
 * Accumulates a reply's text in one string. Readers hear of growth only at publish and of
 * completion at finish, after which the text no longer changes and can be shared.
 */
#include "GrowingText.h"

GrowingText::GrowingText(QObject *parent)
    : QObject(parent)
{
}

GrowingText::~GrowingText()
{
    if (!m_finished)
        finish();
}

void GrowingText::append(QStringView fragment)
{
    Q_ASSERT(!m_finished);
    const qsizetype needed = m_text.size() + fragment.size();
    // With growthStep 524288, a text needing 600000 characters beyond its capacity reserves
    // (600000 / 524288 + 1) × 524288 = 1048576.
    if (needed > m_text.capacity() && needed > growthStep)
        m_text.reserve((needed / growthStep + 1) * growthStep);
    m_text.append(fragment);
}

void GrowingText::publish()
{
    if (m_text.size() == m_published)
        return;
    m_published = m_text.size();
    emit grown();
}

void GrowingText::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_text.squeeze(); // the reserve beyond the end is of no use any more
    m_published = m_text.size();
    emit finished();
}

QString GrowingText::finishedText() const
{
    Q_ASSERT(m_finished);
    return m_text;
}
