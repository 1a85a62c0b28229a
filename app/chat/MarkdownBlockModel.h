#pragma once

#include "GrowingText.h"
#include "MarkdownBlocks.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

// One message's Markdown as a list of rows, each rendered as a small document of its own: a code
// block, a quote, a table, or a run of text blocks (paragraphs, headings, lists) of at most
// MarkdownBlocks::maxBlockLength characters together, so that a long reply is a few thousand
// rows, not one per paragraph. When the text grows at its end (a reply arriving), only the last
// row and what is new are cut again and only changed or new rows are reported, so the view
// re-renders the unfinished tail and leaves the finished rows alone.
//
// New rows are shown a frame's worth at a time (at most newRowsPerFrame rows and about
// newTextPerFrame characters, at least one row), and new text is cut at most newCutPerStep
// characters a frame: a reply that arrives faster than it can be laid out (or megabytes that
// arrive between two refreshes), or a long message opened from history, is shown over several
// frames instead of holding the window until all of it is cut and laid out.
//
// A reply that arrives is given as `growingText` and read in place, from where the cutting got to,
// each time it grows: the model holds no copy of it. While it is given, `text` is not shown; once
// it is finished, its text is the model's text (shared, not copied).
class MarkdownBlockModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(GrowingText *growingText READ growingText WRITE setGrowingText NOTIFY growingTextChanged)
public:
    enum Role {
        BlockTextRole = Qt::UserRole + 1, // the Markdown of the row; for code, the code alone; for a
                                          // quote, what it holds
        IsCodeRole,
        LanguageRole,
        KindRole, // "text", "code", "quote" or "table"
    };
    Q_ENUM(Role)

    static constexpr qsizetype newTextPerFrame = 32 * 1024;
    static constexpr qsizetype newCutPerStep = 2 * newTextPerFrame;
    static constexpr size_t newRowsPerFrame = 12;
    static constexpr int frameMs = 16;

    explicit MarkdownBlockModel(QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    GrowingText *growingText() const { return m_growing; }
    void setGrowingText(GrowingText *text);
    // Every row of the text (a code block, or text blocks run together), also those not shown yet.
    const std::vector<MarkdownBlock> &rows() const { return m_rows; }
    // How much of the text is cut into rows so far.
    qsizetype cutLength() const { return m_cutEnd; }
    // Whether the whole text is cut and every row is shown.
    bool isComplete() const { return m_cutEnd == source().size() && m_shown == m_rows.size(); }

    // The text the rows draw, row after row with blank lines between them, as a selection of all
    // of them copies it; also rows that are not drawn now.
    QString plainText() const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void textChanged();
    void growingTextChanged();

private:
    // The text shown: the growing text while there is one, else `text`.
    QStringView source() const { return m_growing ? m_growing->view() : QStringView(m_text); }
    // The text shown is another one now: cut further when it goes on from what was cut, else
    // afresh. `oldText` is the text the shown rows were made from.
    void sourceChanged(QStringView oldText);
    // Cuts the text one step further: from its last row on when it `goesOn` from what was cut
    // (the text before that row is unchanged), else from its start. `oldText` is the text the
    // shown rows were made from.
    void cutFurther(QStringView oldText, bool goesOn);
    // The growing text is complete: it becomes the model's text.
    void takeFinishedText();
    // The next frame's work: cutting further, or showing more rows.
    void nextStep();
    QString rowText(size_t row) const;
    static QString kindName(MarkdownBlock::Kind kind);
    void showMoreRows();

    QString m_text;
    QPointer<GrowingText> m_growing;
    std::vector<MarkdownBlock> m_rows;
    size_t m_shown = 0; // the first rows that the view has
    qsizetype m_cutEnd = 0; // the rows hold the text up to here
    QTimer m_showMore;
};
