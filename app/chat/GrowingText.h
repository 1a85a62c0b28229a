#pragma once

#include <QObject>
#include <QString>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

// The text of a reply while it arrives, held once: the chat appends each fragment, and the screen
// reads it in place (MarkdownBlockModel), told at each refresh that it grew. A reply can be
// megabytes; a string shared with the screen would be copied whole by the next append, once per
// refresh, so nobody holds a share of it while it grows. It is only ever appended to: what a
// reader cut from it earlier stays valid as offsets. Once finished it no longer changes, and a
// share of it is free (the finished message and the screen's rows take it without a copy).
class GrowingText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A growing text is made by the chat for the reply that arrives")
public:
    // Above this size the text grows by this many characters at a time (below it the string's own
    // growth): few reallocations, and no reserve of the text's own size again.
    static constexpr qsizetype growthStep = 512 * 1024;

    explicit GrowingText(QObject *parent = nullptr);
    // Finishes the text when nobody did (readers take it over before it goes).
    ~GrowingText() override;

    // The text so far, valid until the next append.
    QStringView view() const { return m_text; }
    qsizetype size() const { return m_text.size(); }
    bool isFinished() const { return m_finished; }

    // Appends an arrived fragment; readers learn of it at the next publish().
    void append(QStringView fragment);
    // Tells the readers that the text grew.
    void publish();
    // The text is complete: readers are told, and it no longer changes.
    void finish();
    // The whole text, shared: only once it is finished (an append would copy a shared text).
    QString finishedText() const;

signals:
    void grown();
    void finished();

private:
    QString m_text;
    qsizetype m_published = 0;
    bool m_finished = false;
};
