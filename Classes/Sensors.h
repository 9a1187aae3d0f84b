#pragma once
// The shell's sensor code: the accelerometer started at launch and stopped at
// termination, each sample turned to the interface orientation before it
// reaches the engine, the gyroscope and compass answers, and the connected
// game controllers the engine polls once per frame.
class ShellEventSource;

// The event source the sensors read; null removes it.
void SetSensorEventSource(ShellEventSource* source);
void StartMotionSensors();
void StopMotionSensors();
// Samples arrive through their own handler: nothing to do per frame.
void SampleMotionSensors();
bool IsGyroAvailable();
bool IsCompassAvailable();
bool IsAccelerometerRunning();
// One accelerometer sample in the device's frame, units of gravity.
void AccelerometerHandler(float x, float y, float z, double timestamp);
