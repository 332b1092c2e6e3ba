// Wakes the toolkit's event loop for events a round trip to the X server
// has already read.
//
// Between its last check of Xlib's event queue and its wait on the
// server's connection the toolkit does its idle work: a chore and the last
// step of its update pass.  Any of them may ask the server something (the
// clipboard's owner, a property) and wait for the answer, and the events
// that come meanwhile go to Xlib's queue, not to the connection: the loop
// would then wait on the connection, with a key, a click or a close
// request in the queue, until some other event came.  After every request
// that leaves events queued (every one Xlib ends with the display's after
// function: all but XSync and the queue's own calls), a descriptor the
// loop waits on as well becomes readable, so the wait ends and the loop
// takes them.
#pragma once

namespace FX {
class FXApp;
}

class queued_event_wake;

// Watches the application's display; null when it has none or no
// descriptor could be made.  The application must outlive it.
queued_event_wake* qv_watchQueuedEvents(FX::FXApp* app);
// Ends the watch (null: nothing).
void qv_endQueuedEventWatch(queued_event_wake* watch);
