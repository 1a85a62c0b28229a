#include "SearchIndexBuilder.h"

#include "SearchIndex.h"

#include <QElapsedTimer>
#include <algorithm>

SearchIndexBuilder::SearchIndexBuilder(SearchIndex &index, QObject *parent)
    : QObject(parent)
    , m_index(index)
{
    connect(&m_timer, &QTimer::timeout, this, &SearchIndexBuilder::step);
}

void SearchIndexBuilder::start()
{
    m_timer.start(pollMilliseconds);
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
    if (m_index.pollBuild()) {
        emit progressChanged(); // still building: look again at the next tick
        return;
    }
    m_timer.setInterval(0);
    QElapsedTimer timer;
    timer.start();
    if (m_index.tidyStep(m_stepPages))
        m_stepPages = nextStepRows(m_stepPages, timer.nsecsElapsed());
    else
        m_timer.stop();
    emit progressChanged();
}
