#pragma once

#include <QtGlobal>

// The buffer of a stream parser (the bytes or text of an unfinished record or line) takes the
// room of the largest piece it ever held, and keeps it while only a little is left in it: a
// record or line of megabytes would hold its whole size for the rest of the exchange. Once most
// of the room is unused it is given back.
template <typename Buffer>
void giveBackUnusedRoom(Buffer &buffer)
{
    constexpr qsizetype keptRoom = 256 * 1024;
    if (buffer.capacity() > keptRoom && buffer.size() < buffer.capacity() / 4)
        buffer.squeeze();
}
