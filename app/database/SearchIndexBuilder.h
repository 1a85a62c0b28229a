#pragma once

#include <QObject>
#include <QTimer>

class SearchIndex;

// Paces a rebuild of the search index on the UI thread, and the merging of its pieces after it:
// one step per turn of the event loop, each about `stepMilliseconds` long, so the program stays
// responsive and usable while a large history is indexed. The rows (or merged pages) of a step
// follow the pace of the steps before it: as many as the time allows, so a fast machine takes
// few, large steps (each step is one commit of the index).
class SearchIndexBuilder : public QObject {
    Q_OBJECT
public:
    static constexpr int stepMilliseconds = 20;
    static constexpr int firstStepRows = 1000;
    static constexpr int minStepRows = 100;
    static constexpr int maxStepRows = 200000;

    explicit SearchIndexBuilder(SearchIndex &index, QObject *parent = nullptr);

    // Starts (or keeps) stepping the index's rebuild.
    void start();
    bool isRunning() const { return m_timer.isActive(); }

    // The rows (or pages) of the step after one of `rows` that took `nanoseconds`.
    static int nextStepRows(int rows, qint64 nanoseconds);

signals:
    // Progress, status or both changed.
    void progressChanged();

private:
    void step();

    SearchIndex &m_index;
    QTimer m_timer;
    int m_stepRows = firstStepRows;
    int m_stepPages = firstStepRows;
};
