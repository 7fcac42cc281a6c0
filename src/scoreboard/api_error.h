// A refused request: its HTTP status and a JSON body that says why in a code and a sentence.
#pragma once

#include <string>

struct ApiError {
    int status = 400;
    std::string code;     // stable, for programs: "ticket-used", "replay-refused", ...
    std::string message;  // for people
    int retryAfterSeconds = 0;  // sent as Retry-After when above 0
};

// {"error": {"code": ..., "message": ...}}
std::string errorBody(const ApiError& error);
