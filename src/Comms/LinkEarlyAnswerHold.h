#pragma once

#include "LinkEarlyAnswers.h"
#include "LinkWorkerAnswers.h"

#include <memory>

class LinkInterface;

// The early-answer rule one transfer keeps on a link: set on the link that carries the
// transfer, and taken off that same link again, even after the vehicle's primary link changed
// (a link that is gone needs nothing).
class LinkEarlyAnswerHold
{
public:
    explicit LinkEarlyAnswerHold(const void *owner) : _owner(owner) {}

    /// Takes a rule set before off its link, then sets `answer` on `link` (nothing when null).
    void hold(const std::shared_ptr<LinkInterface> &link, LinkEarlyAnswers::Answer answer);
    void release();
    bool isHeld() const { return !_link.expired(); }

private:
    const void *const _owner;
    std::weak_ptr<LinkInterface> _link;
};

// The same for a rule answering on the link's reading thread (LinkWorkerAnswers).
class LinkWorkerAnswerHold
{
public:
    explicit LinkWorkerAnswerHold(const void *owner) : _owner(owner) {}

    /// Takes a rule set before off its link, then sets `answer` on `link`; false when the link
    /// took no rule (none, or it does not answer on a reading thread).
    bool hold(const std::shared_ptr<LinkInterface> &link, LinkWorkerAnswers::Answer answer, LinkWorkerAnswers::BurstPacketSeen seen = {},
              LinkWorkerAnswers::Due due = {}, LinkWorkerAnswers::Unsent unsent = {});
    void release();
    bool isHeld() const { return !_link.expired(); }
    bool isHeldOn(const std::shared_ptr<LinkInterface> &link) const { return link && (_link.lock() == link); }

private:
    const void *const _owner;
    std::weak_ptr<LinkInterface> _link;
};
