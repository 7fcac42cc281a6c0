// The actor list: ownership, removal during a pass, the actor pass and the occupancy test.
#include "actors/actor_list.h"

#include <algorithm>

#include "shell/game_state.h"

void ActorList::append(std::unique_ptr<TObject> actor) { actors.push_back(std::move(actor)); }

void ActorList::remove(TObject* actor) {
    auto found = std::find_if(actors.begin(), actors.end(), [actor](const auto& held) { return held.get() == actor; });
    if (found == actors.end()) return;
    int index = int(found - actors.begin());
    // The pass goes on with the actor that followed the removed one.
    if (index <= passIndex) passIndex -= 1;
    // An actor may remove itself from inside its own update: it must outlive that call.
    if (updating) leaving.push_back(std::move(*found));
    actors.erase(found);
}

void ActorList::clear() {
    if (updating) {
        for (auto& actor : actors) leaving.push_back(std::move(actor));
    }
    actors.clear();
    passIndex = -1;
}

void ActorList::runPass() {
    for (passIndex = 0; passIndex < int(actors.size()); ++passIndex) {
        TObject* actor = actors[passIndex].get();
        actor->draw();
        // Read afresh for every actor: a catch stops the updates of the actors after the catcher.
        if (game.started != 0 && game.alive != 0) {
            updating = true;
            actor->update();
            updating = false;
            leaving.clear();
        }
    }
    passIndex = -1;
}

void ActorList::drawAll() {
    for (auto& actor : actors) actor->draw();
}

bool actorAt(int cx, int cy) {
    for (const auto& actor : game.actors) {
        if (actor->x == cx && actor->y == cy) return true;
    }
    return false;
}
