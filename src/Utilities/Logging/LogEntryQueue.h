#pragma once

#include <atomic>

#include "LogEntry.h"

// Lock-free queue of log entries: any number of producer threads push, one consumer (the log
// manager's thread) pops. A push is one atomic exchange and one store; entries of one producer
// come out in the order that producer pushed them.
class LogEntryQueue
{
public:
    struct Node
    {
        std::atomic<Node *> next{nullptr};
        LogEntry entry;
    };

    LogEntryQueue() = default;
    ~LogEntryQueue()
    {
        while (Node *node = pop()) {
            delete node;
        }
    }
    LogEntryQueue(const LogEntryQueue &) = delete;
    LogEntryQueue &operator=(const LogEntryQueue &) = delete;

    // Any thread.
    void push(Node *node)
    {
        node->next.store(nullptr, std::memory_order_relaxed);
        Node *previous = _head.exchange(node, std::memory_order_acq_rel);
        previous->next.store(node, std::memory_order_release);
    }

    // Consumer thread only. nullptr when empty, or when a producer is between the two steps of
    // its push (isEmpty() then still says false: try again later).
    Node *pop()
    {
        Node *tail = _tail;
        Node *next = tail->next.load(std::memory_order_acquire);
        if (tail == &_stub) {
            if (!next) {
                return nullptr;
            }
            _tail = next;
            tail = next;
            next = next->next.load(std::memory_order_acquire);
        }
        if (next) {
            _tail = next;
            return tail;
        }
        if (tail != _head.load(std::memory_order_acquire)) {
            return nullptr;
        }
        push(&_stub);
        next = tail->next.load(std::memory_order_acquire);
        if (next) {
            _tail = next;
            return tail;
        }
        return nullptr;
    }

    // Consumer thread only.
    bool isEmpty() const
    {
        const Node *tail = _tail;
        return tail->next.load(std::memory_order_acquire) == nullptr && _head.load(std::memory_order_acquire) == tail;
    }

private:
    Node _stub;
    std::atomic<Node *> _head{&_stub};
    Node *_tail = &_stub;
};
