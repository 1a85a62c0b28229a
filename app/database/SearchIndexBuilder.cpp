#include "SearchIndexBuilder.h"

#include "SearchIndex.h"

#include <QElapsedTimer>
#include <algorithm>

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

int SearchIndexBuilder::nextStepRows(int rows, qint64 nanoseconds)
{
    const double budget = stepMilliseconds * 1e6;
    // At most twice as many at once: one quick step (a page in the cache) says little.
    const double paced = std::min(2.0 * rows, rows * budget / double(std::max<qint64>(nanoseconds, 1)));
    return int(std::clamp(paced, double(minStepRows), double(maxStepRows)));
}

void SearchIndexBuilder::step()
{
    QElapsedTimer timer;
    timer.start();
    if (m_index.status() == SearchIndex::Status::building) {
        m_index.rebuildStep(m_stepRows);
        m_stepRows = nextStepRows(m_stepRows, timer.nsecsElapsed());
    } else if (m_index.tidyStep(m_stepPages)) {
        m_stepPages = nextStepRows(m_stepPages, timer.nsecsElapsed());
    } else {
        m_timer.stop();
    }
    emit progressChanged();
}
