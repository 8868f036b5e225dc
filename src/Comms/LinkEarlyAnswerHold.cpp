/*
 * Keeps a transfer's answer rule on one link at a time, remembering that link weakly so the rule
 * comes off where it was set and the hold never keeps a link alive.
 */
#include "LinkEarlyAnswerHold.h"

#include "LinkInterface.h"

void LinkEarlyAnswerHold::hold(const SharedLinkInterfacePtr &link, LinkEarlyAnswers::Answer answer)
{
    release();
    if (link) {
        link->setEarlyAnswer(_owner, std::move(answer));
        _link = link;
    }
}

void LinkEarlyAnswerHold::release()
{
    if (const SharedLinkInterfacePtr previous = _link.lock()) {
        previous->clearEarlyAnswer(_owner);
    }
    _link.reset();
}

bool LinkWorkerAnswerHold::hold(const SharedLinkInterfacePtr &link, LinkWorkerAnswers::Answer answer, LinkWorkerAnswers::BurstPacketSeen seen,
                                LinkWorkerAnswers::Due due, LinkWorkerAnswers::Unsent unsent)
{
    release();
    // On refusal _link stays empty from release() above, so isHeld() and isHeldOn() report false.
    if (!link || !link->setWorkerAnswer(_owner, std::move(answer), std::move(seen), std::move(due), std::move(unsent))) {
        return false;
    }
    _link = link;
    return true;
}

void LinkWorkerAnswerHold::release()
{
    if (const SharedLinkInterfacePtr previous = _link.lock()) {
        previous->clearWorkerAnswer(_owner);
    }
    _link.reset();
}
