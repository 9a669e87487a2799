// SPDX-License-Identifier: GPL-3.0-or-later
// The saving thread of quillamet-export.
#include "cli/exportqueue.h"

#include "export/bmpwriter.h"
#include "export/pngwriter.h"
#include "picture/errors.h"

#include <exception>
#include <utility>

#include <pthread.h>

namespace quillamet::cli {

std::string failureText(const std::string &path, const Exception &error)
{
    std::string text = error.Message();
    if (text.find(path) == std::string::npos)
        text = path + ": " + text;
    if (error.SystemError() != 0)
        text += ": " + systemReason(error.SystemError());
    return text;
}

namespace {

sigset_t endingSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&set, signal);
    return set;
}

}  // namespace

SaveQueue::SignalsToTheSaver::SignalsToTheSaver()
{
    const sigset_t set = endingSignals();
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
}

SaveQueue::SignalsToTheSaver::~SignalsToTheSaver()
{
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

void SaveQueue::SignalsToTheSaver::takeThem()
{
    const sigset_t set = endingSignals();
    ::pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

SaveQueue::SaveQueue(const SaveFolder &folder, bool png, const SaveOptions &options)
    : folder_(folder), png_(png), options_(options), thread_(&SaveQueue::work, this)
{
}

SaveQueue::~SaveQueue()
{
    {
        const std::lock_guard lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

TBitmap SaveQueue::spare()
{
    const std::lock_guard lock(mutex_);
    if (spares_.empty())
        return TBitmap();
    TBitmap b = std::move(spares_.back());
    spares_.pop_back();
    return b;
}

void SaveQueue::push(TBitmap picture, std::string name, std::string path)
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.size() < kDepth; });
    waiting_.push_back({std::move(picture), std::move(name), std::move(path)});
    lock.unlock();
    changed_.notify_all();
}

void SaveQueue::finish()
{
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_.empty() && !busy_; });
}

std::vector<std::string> SaveQueue::takeErrors()
{
    const std::lock_guard lock(mutex_);
    return std::exchange(errors_, {});
}

void SaveQueue::save(const Item &item) const
{
    if (item.picture.Empty())
        return;
    if (png_) {
        const std::vector<std::uint8_t> bytes = encodePng(item.picture);
        folder_.save(item.name, item.path, {{bytes.data(), bytes.size()}}, options_);
    } else {
        const auto header = bmpHeader(item.picture);
        folder_.save(item.name, item.path, bmpBlocks(item.picture, header), options_);
    }
}

void SaveQueue::work()
{
    SignalsToTheSaver::takeThem();
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return !waiting_.empty() || closing_; });
        if (waiting_.empty())
            return;
        Item item = std::move(waiting_.front());
        waiting_.pop_front();
        busy_ = true;
        lock.unlock();
        changed_.notify_all();
        std::string error;
        // Nothing may leave the thread: every failure becomes a message.
        try {
            save(item);
        } catch (const Exception &e) {
            error = failureText(item.path, e);
        } catch (const std::exception &e) {
            error = item.path + ": " + e.what();
        }
        lock.lock();
        busy_ = false;
        if (!error.empty())
            errors_.push_back(error);
        spares_.push_back(std::move(item.picture));
        lock.unlock();
        changed_.notify_all();
        lock.lock();
    }
}

}  // namespace quillamet::cli
