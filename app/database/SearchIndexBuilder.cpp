#include "SearchIndexBuilder.h"

#include "SearchIndex.h"

SearchIndexBuilder::SearchIndexBuilder(SearchIndex &index, QObject *parent)
    : QObject(parent)
    , m_index(index)
{
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, &SearchIndexBuilder::step);
}

void SearchIndexBuilder::start()
{
    m_timer.start();
    emit progressChanged();
}

void SearchIndexBuilder::step()
{
    if (!m_index.rebuildStep(batchRows))
        m_timer.stop();
    emit progressChanged();
}
