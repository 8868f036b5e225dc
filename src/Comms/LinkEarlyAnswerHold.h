#pragma once

#include "LinkEarlyAnswers.h"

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
