// The ordered list that owns every live actor, and the walks over it.
#pragma once

#include <memory>
#include <vector>

#include "actors/actor.h"

class ActorList {
public:
    // Actors join at the end: draw order is insertion order.
    void append(std::unique_ptr<TObject> actor);
    // Takes an actor out of the list at once; one removed during an update() of the actor pass
    // stays alive until that update returns.
    void remove(TObject* actor);
    void clear();

    int size() const { return int(actors.size()); }
    bool empty() const { return actors.empty(); }
    TObject* at(int index) const { return actors[index].get(); }
    auto begin() const { return actors.begin(); }
    auto end() const { return actors.end(); }

    // One frame of play: each actor drawn, then updated while play has started and the duck lives.
    void runPass();
    // A frame of a level's slide: every actor drawn, none updated.
    void drawAll();

private:
    std::vector<std::unique_ptr<TObject>> actors;
    std::vector<std::unique_ptr<TObject>> leaving;  // removed during the update now running
    int passIndex = -1;     // the actor the running pass is visiting; -1 outside a pass
    bool updating = false;  // an update() of the pass is running
};

// True when some actor, of either kind and including one that asks about its own cell, stands there.
bool actorAt(int cx, int cy);
