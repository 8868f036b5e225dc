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
