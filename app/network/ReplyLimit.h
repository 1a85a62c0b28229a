#pragma once

#include <QString>
#include <QStringView>
#include <stdexcept>

// The most text one reply may bring. A reply past it (or a single unfinished line of a stream
// past it) ends its exchange as an error: the window must stay usable and the database must not
// take rows of any size a server chooses to send.
namespace ReplyLimit {

constexpr qsizetype maxBytes = 8 * 1024 * 1024;

// The size of `text` in UTF-8, counted without encoding it.
qsizetype utf8Size(QStringView text);

} // namespace ReplyLimit

// A reply, or one line of its stream, went past ReplyLimit::maxBytes.
class ReplyTooLargeError : public std::runtime_error {
public:
    ReplyTooLargeError()
        : std::runtime_error("The reply is larger than the limit of one reply")
    {
    }
};
