// Baddie placement at level start.
#pragma once

void placeBaddies(int count);
