#pragma once

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

// The switches that tests (through the control endpoint) and the command line turn while the
// service runs: the configuration it hands out and the faults it injects.
struct ControlState {
    std::string useStream = "0";      // the "useStream" of appConfig: "1" = single replies
    int delayMs = 0;                  // wait this long before answering any service request
    int paceMs = 30;                  // pause between two streamed fragments
    int dropAfter = -1;               // close the connection after this many streamed records
    int fail = 0;                     // 0, 401 or 500: answer every service request with it
    std::vector<std::size_t> chunks;  // streamed HTTP chunk sizes, repeating; empty: per record
    std::string modelError;           // non-empty: the model fails with this message
    bool holdReplies = false;         // streamed replies wait before their first record until off
    int replyChars = 0;               // > 0: the built-in model's replies run on to this length

    nlohmann::json toJson() const;
    // Applies the members present in `changes`; throws std::invalid_argument (and changes
    // nothing) when a member has the wrong type or value.
    void apply(const nlohmann::json &changes);
};

class Controls {
public:
    explicit Controls(ControlState initial)
        : initial_(initial)
        , state_(std::move(initial))
    {
    }
    ControlState snapshot() const
    {
        std::lock_guard lock(mutex_);
        return state_;
    }
    nlohmann::json apply(const nlohmann::json &changes)
    {
        std::lock_guard lock(mutex_);
        ControlState next = state_;
        next.apply(changes);
        state_ = next;
        released_.notify_all();
        return state_.toJson();
    }
    nlohmann::json reset()
    {
        std::lock_guard lock(mutex_);
        state_ = initial_;
        released_.notify_all();
        return state_.toJson();
    }
    // Blocks the calling reply while holdReplies is on: a test can act while a question waits for
    // its first fragment, however slowly it runs.
    void waitWhileRepliesHeld()
    {
        std::unique_lock lock(mutex_);
        released_.wait(lock, [this] { return !state_.holdReplies; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable released_;
    const ControlState initial_;
    ControlState state_;
};

// Cuts a stream of records into HTTP chunks: one chunk per record, or chunks of the configured
// sizes taken in turn over the whole byte stream (so a chunk may end inside a record or inside a
// multi-byte character, or hold several records). Counts records for the drop fault.
class ChunkWriter {
public:
    using Write = std::function<bool(const char *, std::size_t)>;
    ChunkWriter(Write write, const ControlState &state)
        : write_(std::move(write))
        , sizes_(state.chunks)
        , dropAfter_(state.dropAfter)
    {
    }
    // False when the peer is gone or the drop fault says to cut the connection now.
    bool record(const std::string &bytes);
    // Writes what is still buffered; false when the peer is gone.
    bool finish();
    bool dropped() const { return dropped_; }

private:
    bool emit(std::size_t length);
    Write write_;
    std::vector<std::size_t> sizes_;
    std::size_t next_ = 0;
    std::string pending_;
    int dropAfter_;
    int records_ = 0;
    bool dropped_ = false;
};
