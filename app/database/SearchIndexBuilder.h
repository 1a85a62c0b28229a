#pragma once

#include <QObject>
#include <QTimer>

class SearchIndex;

// Watches a rebuild of the search index, which runs on threads of its own, from the UI thread:
// every `pollMilliseconds` it tells the progress and, once the build is done, lets the index put
// it in place. Then it paces the merging of the new index's pieces on the UI thread: one step per
// turn of the event loop, each about `stepMilliseconds` long, so the program stays responsive.
// The pages merged in a step follow the pace of the steps before it: as many as the time allows,
// so a fast machine takes few, large steps.
class SearchIndexBuilder : public QObject {
    Q_OBJECT
public:
    static constexpr int pollMilliseconds = 50;
    static constexpr int stepMilliseconds = 20;
    static constexpr int firstStepRows = 1000;
    static constexpr int minStepRows = 100;
    static constexpr int maxStepRows = 200000;

    explicit SearchIndexBuilder(SearchIndex &index, QObject *parent = nullptr);

    // Starts (or keeps) watching the index's rebuild, or merging after it.
    void start();
    bool isRunning() const { return m_timer.isActive(); }

    // The pages of the step after one of `rows` that took `nanoseconds`.
    static int nextStepRows(int rows, qint64 nanoseconds);

signals:
    // Progress, status or both changed.
    void progressChanged();

private:
    void step();

    SearchIndex &m_index;
    QTimer m_timer;
    int m_stepPages = firstStepRows;
};
