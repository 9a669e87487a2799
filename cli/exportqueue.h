// SaveQueue: saves pictures on a thread of its own, in the order given, while
// the caller decodes the next ones. Up to a few decoded pictures wait, so that
// neither side stalls on the other's every step.
#pragma once

#include "picture/surface.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace quillamet::cli {

class SaveQueue {
public:
    explicit SaveQueue(bool png);
    ~SaveQueue();  // waits for every picture handed in
    SaveQueue(const SaveQueue &) = delete;
    SaveQueue &operator=(const SaveQueue &) = delete;

    // A surface to decode into: one whose save has finished, or a new one.
    TBitmap spare();
    // Hands in a picture to save to path; waits while the queue is full.
    void push(TBitmap picture, std::string path);
    // Waits until every picture handed in has been saved or has failed.
    void finish();
    // The messages of the saves that failed since the last call, in order.
    std::vector<std::string> takeErrors();

private:
    struct Item {
        TBitmap picture;
        std::string path;
    };
    static constexpr std::size_t kDepth = 4;

    void work();

    const bool png_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Item> waiting_;
    std::vector<TBitmap> spares_;
    std::vector<std::string> errors_;
    bool busy_ = false;
    bool closing_ = false;
    std::thread thread_;  // last: starts once everything above exists
};

}  // namespace quillamet::cli
