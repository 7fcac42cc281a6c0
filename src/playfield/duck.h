// The player's duck: walking, landing on eggs and webs, shifting rows and columns.
#pragma once

// One frame of the duck while it lives.
void controlDuck();
