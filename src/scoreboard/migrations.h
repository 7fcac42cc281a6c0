// The board's schema, in numbered steps applied at start: a database of any earlier version is brought up
// to this build's.
#pragma once

#include "scoreboard/sql_connection.h"

// The schema version this build writes.
int currentSchemaVersion();

// Applies the steps the database lacks, all in one transaction; several servers starting at once on one
// PostgreSQL database take turns. Throws StorageUnavailable when the database is newer than this build.
void migrate(SqlConnection& connection);
