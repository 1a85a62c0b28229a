#pragma once

#include "MarkdownBlocks.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

// One message's Markdown as a list of blocks. When the text grows at its end (a reply arriving),
// only the blocks from the last one on are cut again and only changed or new rows are reported,
// so the view re-renders the unfinished tail and leaves the finished blocks alone.
class MarkdownBlockModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
public:
    enum Role {
        BlockTextRole = Qt::UserRole + 1, // the Markdown of the block; for code, the code alone; for a
                                          // quote, what it holds
        IsCodeRole,
        LanguageRole,
        KindRole, // "text", "code", "quote" or "table"
    };
    Q_ENUM(Role)

    explicit MarkdownBlockModel(QObject *parent = nullptr) : QAbstractListModel(parent) {}

    QString text() const { return m_text; }
    void setText(const QString &text);
    const std::vector<MarkdownBlock> &blocks() const { return m_blocks; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void textChanged();

private:
    QString blockText(size_t row) const;
    static QString kindName(MarkdownBlock::Kind kind);

    QString m_text;
    std::vector<MarkdownBlock> m_blocks;
};
