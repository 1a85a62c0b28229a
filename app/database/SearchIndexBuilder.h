#pragma once

#include <QObject>
#include <QTimer>

class SearchIndex;

// Paces a rebuild of the search index on the UI thread: one batch of messages per turn of the
// event loop, so the program stays responsive and usable while a large history is indexed.
class SearchIndexBuilder : public QObject {
    Q_OBJECT
public:
    // Rows per batch: a few milliseconds of work.
    static constexpr int batchRows = 500;

    explicit SearchIndexBuilder(SearchIndex &index, QObject *parent = nullptr);

    // Starts (or keeps) stepping the index's rebuild.
    void start();
    bool isRunning() const { return m_timer.isActive(); }

signals:
    // Progress, status or both changed.
    void progressChanged();

private:
    void step();

    SearchIndex &m_index;
    QTimer m_timer;
};
