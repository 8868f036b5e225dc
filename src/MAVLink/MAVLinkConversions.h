#pragma once

// Attitude conversions between quaternions (w, x, y, z), direction-cosine matrices and
// Euler angles (roll, pitch, yaw in radians, rotation order yaw-pitch-roll), as the MAVLink
// attitude messages use them.

void mavlink_quaternion_to_dcm(const float quaternion[4], float dcm[3][3]);
void mavlink_dcm_to_euler(const float dcm[3][3], float *roll, float *pitch, float *yaw);
/// Through the direction-cosine matrix; within 0.001 rad of pitch +-pi/2 the roll is 0.
void mavlink_quaternion_to_euler(const float quaternion[4], float *roll, float *pitch, float *yaw);
void mavlink_euler_to_quaternion(float roll, float pitch, float yaw, float quaternion[4]);
void mavlink_euler_to_dcm(float roll, float pitch, float yaw, float dcm[3][3]);
void mavlink_dcm_to_quaternion(const float dcm[3][3], float quaternion[4]);
