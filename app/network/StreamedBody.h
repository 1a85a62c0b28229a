#pragma once

#include "BodyPortions.h"
#include "NetUtils.h"

#include <QNetworkReply>
#include <QTimer>
#include <functional>
#include <memory>

// Reads the body of a streamed reply into its exchange as it arrives: a portion per turn through
// the parser `Exchange::*parser` (with feed and finish) into `exchange->delivery`, a
// StreamDelivery. Only a reply with a success status is read so: the body of a refused request is
// not records, and its failure is reported when the reply finishes. Each portion that delivers
// something restarts `fragmentWait`; the reply is aborted once the delivery is over. A cancelled
// exchange hands nothing more on, also what its finished reply still holds.
//
// Returns what the reply's `finished` calls when the transfer did not fail: it hands on what is
// left a portion per turn, then the parser's end, then calls `done`.
template <typename Exchange, typename Parser>
std::function<void(std::function<void()> done)> readStreamedBody(QNetworkReply *reply,
                                                                 std::shared_ptr<Exchange> exchange,
                                                                 Parser Exchange::*parser, QTimer *fragmentWait,
                                                                 std::function<bool()> cancelled)
{
    auto *portions = new BodyPortions(reply, [reply, exchange, parser, fragmentWait, cancelled](const QByteArray &bytes) {
        if (cancelled())
            return;
        if (exchange->delivery.deliver(((*exchange).*parser).feed(bytes)))
            fragmentWait->start();
        if (exchange->delivery.isOver())
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, portions, [reply, portions] {
        if (NetUtils::hasSuccessStatus(reply))
            portions->takeNext();
    });
    return [portions, exchange, parser, cancelled](std::function<void()> done) {
        portions->takeRest([exchange, parser, cancelled, done = std::move(done)] {
            if (!cancelled())
                exchange->delivery.deliver(((*exchange).*parser).finish());
            done();
        });
    };
}
