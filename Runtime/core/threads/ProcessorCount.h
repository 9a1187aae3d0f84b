#pragma once

// Processors this process may run on; at least 1.
int GetProcessorCount();
