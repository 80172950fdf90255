// How large a command's result would be, and a refusal before starting one the machine cannot hold.
#pragma once

#include <string>

#include "Commands.h"

// The number of characters of the line the command would print.
double SqrtLineLength(int places, int value);
double FactorialLineLength(int n);

// Seconds the command would take on this machine by `method`, before it starts:
// the fast method from the engine's model of its transform work (the same the
// progress counts against), the reference methods from their quadratic loops.
double EstimatedSqrtSeconds(int places, int value, Method method);
double EstimatedFactorialSeconds(int n, Method method);

// Bytes of memory the command would need at its peak, and such a size as text ("9.6 GB", "12 MB").
double SqrtMemory(int places, int value, Method method);
double FactorialMemory(int n, Method method);
std::string MemoryText(double bytes);

// Bytes of memory the machine can give now: what the system reports as available.
double AvailableMemory();

// Throw ERangeError with a message that gives the size of the result when the
// command would need more memory than `available` bytes.
void CheckSqrtFits(int places, int value, Method method, double available = AvailableMemory());
void CheckFactorialFits(int n, Method method, double available = AvailableMemory());
