/*
 * Checks and applies JSON changes to the runtime switches, and cuts streamed replies into HTTP
 * chunks. ChunkWriter buffers record bytes and writes them either whole or in slices of the
 * configured sizes, taken in turn across record boundaries. It counts records, and once dropAfter
 * is reached it stops accepting more. Every record and finish call goes through emit, which writes
 * the front of the buffer and discards it.
 */
#include "Controls.h"

#include <stdexcept>

namespace {

// The value is re-read from `changes` by name. A non-integer (a float, or an integer written as a
// string) or a number outside [min, max] throws with the member's name in the message.
int integerMember(const nlohmann::json &changes, const char *name, int min, int max)
{
    const auto &value = changes.at(name);
    if (!value.is_number_integer())
        throw std::invalid_argument(std::string(name) + " must be an integer");
    // Reading it as long long first lets a value such as 5000000000 fail the range check instead
    // of wrapping when narrowed to int.
    const auto number = value.get<long long>();
    if (number < min || number > max)
        throw std::invalid_argument(std::string(name) + " is out of range");
    return static_cast<int>(number);
}

} // namespace

nlohmann::json ControlState::toJson() const
{
    return { { "useStream", useStream }, { "delayMs", delayMs }, { "paceMs", paceMs },
             { "dropAfter", dropAfter }, { "fail", fail },       { "chunks", chunks },
             { "modelError", modelError }, { "holdReplies", holdReplies },
             { "replyChars", replyChars } };
}

// Members are assigned as they are checked, so a throw leaves the earlier members of this object
// already changed. Controls::apply runs this on a copy and keeps the copy only when no exception
// escapes.
void ControlState::apply(const nlohmann::json &changes)
{
    if (!changes.is_object())
        throw std::invalid_argument("the control body must be a JSON object");
    for (const auto &[key, value] : changes.items()) {
        if (key == "useStream") {
            if (!value.is_string() || (value != "0" && value != "1"))
                throw std::invalid_argument("useStream must be \"0\" or \"1\"");
            useStream = value.get<std::string>();
        } else if (key == "delayMs") {
            delayMs = integerMember(changes, "delayMs", 0, 600000);
        } else if (key == "paceMs") {
            paceMs = integerMember(changes, "paceMs", 0, 60000);
        } else if (key == "dropAfter") {
            // -1 turns the drop fault off. Any value from 0 up makes ChunkWriter cut the
            // connection after that many records.
            dropAfter = integerMember(changes, "dropAfter", -1, 1000000);
        } else if (key == "fail") {
            fail = integerMember(changes, "fail", 0, 599);
            // The range check runs first and the allowed values second. For example, 404 passes
            // the 0..599 range and is then refused here.
            if (fail != 0 && fail != 401 && fail != 500)
                throw std::invalid_argument("fail must be 0, 401 or 500");
        } else if (key == "chunks") {
            if (!value.is_array())
                throw std::invalid_argument("chunks must be a list of positive sizes");
            std::vector<std::size_t> sizes;
            // Each size must be an integer from 1 to 1048576. An empty list is accepted and means
            // one chunk per record.
            for (const auto &size : value) {
                if (!size.is_number_integer() || size.get<long long>() < 1
                    || size.get<long long>() > (1 << 20))
                    throw std::invalid_argument("chunks must be a list of positive sizes");
                sizes.push_back(size.get<std::size_t>());
            }
            chunks = std::move(sizes);
        } else if (key == "modelError") {
            if (!value.is_string())
                throw std::invalid_argument("modelError must be a string");
            modelError = value.get<std::string>();
        } else if (key == "replyChars") {
            replyChars = integerMember(changes, "replyChars", 0, 10000000);
        } else if (key == "holdReplies") {
            if (!value.is_boolean())
                throw std::invalid_argument("holdReplies must be true or false");
            holdReplies = value.get<bool>();
        } else {
            // A misspelt key is rejected rather than ignored, so a test learns at once that its
            // switch had no effect.
            throw std::invalid_argument("unknown control: " + key);
        }
    }
}

// The first `length` bytes of the buffer are written and then erased even when the write fails.
// Callers stop after a false result anyway.
bool ChunkWriter::emit(std::size_t length)
{
    const bool ok = write_(pending_.data(), length);
    pending_.erase(0, length);
    return ok;
}

bool ChunkWriter::record(const std::string &bytes)
{
    if (dropped_)
        return false;
    pending_ += bytes;
    // With no sizes configured, each record is written as one chunk together with anything still
    // buffered.
    if (sizes_.empty()) {
        if (!emit(pending_.size()))
            return false;
    } else {
        // The loop takes sizes in turn for as long as the buffer holds a full slice. With sizes
        // {5, 3} and a 12-byte record, it writes 5 and then 3, and 4 bytes wait for the next
        // record or finish.
        while (pending_.size() >= sizes_[next_]) {
            const std::size_t size = sizes_[next_];
            // The index wraps, so the size pattern repeats over the whole byte stream rather than
            // restarting with each record.
            next_ = (next_ + 1) % sizes_.size();
            if (!emit(size))
                return false;
        }
    }
    ++records_;
    // Records are counted after they are written. With dropAfter 2, the second record goes out,
    // the buffer is flushed, and false is returned. A dropAfter of 0 behaves like 1.
    if (dropAfter_ >= 0 && records_ >= dropAfter_) {
        // Whatever is buffered goes out first, so the peer sees exactly dropAfter records.
        if (!pending_.empty())
            emit(pending_.size());
        dropped_ = true;
        return false;
    }
    return true;
}

// This flushes a partial slice left over at the end. After a drop it writes nothing, so a stream
// that was cut stays cut.
bool ChunkWriter::finish()
{
    if (dropped_)
        return false;
    return pending_.empty() || emit(pending_.size());
}
