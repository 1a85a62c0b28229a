// The cost of one screen refresh of a growing Markdown reply: the block model takes the longer
// text and every block it reports as changed or new is rendered again (Markdown import and
// layout at the view's width). A reply of 100,000 characters should cost about what one of
// 10,000 costs, since only the unfinished tail is rendered.

#include "chat/MarkdownBlockModel.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextDocument>
#include <cstdio>

namespace {

QString sampleReply(qsizetype size)
{
    const QString unit = QStringLiteral(
        "## Step\n\nSome **bold** text with `code` and a [link](https://example.org) in a paragraph "
        "that runs for a while so that it wraps.\n\n- first point\n- second point\n\n"
        "| a | b |\n|---|---|\n| 1 | 2 |\n\n```cpp\nint main() { return 0; }\n```\n\n");
    QString text;
    while (text.size() < size)
        text += unit;
    text.truncate(size);
    return text;
}

// Average milliseconds of one refresh while the reply grows by `step` characters from `size`.
double refreshCost(qsizetype size, int refreshes, qsizetype step)
{
    const QString full = sampleReply(size + refreshes * step);
    MarkdownBlockModel model;
    std::vector<int> touched;
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex &from, const QModelIndex &to) {
                         for (int row = from.row(); row <= to.row(); ++row)
                             touched.push_back(row);
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, [&](const QModelIndex &, int first, int last) {
        for (int row = first; row <= last; ++row)
            touched.push_back(row);
    });
    model.setText(full.left(size));
    // The model shows a long text a frame's worth of rows at a time; a streaming reply is shown
    // whole before it grows further, so the refreshes start from the whole text shown.
    while (!model.isComplete())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // The texts the controller would hand over, made before the clock runs.
    std::vector<QString> texts;
    for (int i = 1; i <= refreshes; ++i)
        texts.push_back(full.left(size + i * step));
    QElapsedTimer clock;
    qint64 nanoseconds = 0;
    for (int i = 1; i <= refreshes; ++i) {
        touched.clear();
        clock.start();
        model.setText(texts[size_t(i - 1)]);
        for (int row : touched) {
            QTextDocument document;
            document.setTextWidth(600);
            document.setMarkdown(model.index(row).data(MarkdownBlockModel::BlockTextRole).toString());
            (void)document.size(); // lays the document out
        }
        nanoseconds += clock.nsecsElapsed();
    }
    return double(nanoseconds) / refreshes / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    refreshCost(10'000, 20, 24); // warm-up
    const double small = refreshCost(10'000, 200, 24);
    const double large = refreshCost(100'000, 200, 24);
    std::fprintf(stderr, "markdown refresh at 10k: %.3f ms, at 100k: %.3f ms\n", small, large);
    std::printf("bench markdown-refresh-100k-vs-10k: %.2f (goal <= 2.0)\n", large / small);
    return 0;
}
