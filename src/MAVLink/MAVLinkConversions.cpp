/*
 * Converts attitudes between quaternions, rotation matrices and Euler angles. The conversions from
 * quaternion to Euler and from Euler to matrix chain two of the others, so a change of sign or
 * axis convention in one formula must be matched in the rest. Nothing here normalises its input:
 * quaternions are expected to have length 1 and matrices to be pure rotations.
 */
#include "MAVLinkConversions.h"

#include <cmath>

void mavlink_quaternion_to_dcm(const float quaternion[4], float dcm[3][3])
{
    const double w = quaternion[0];
    const double x = quaternion[1];
    const double y = quaternion[2];
    const double z = quaternion[3];
    const double ww = w * w;
    const double xx = x * x;
    const double yy = y * y;
    const double zz = z * z;
    // Written with all four squares and not as 1 - 2(yy + zz), so a quaternion of length n gives a
    // matrix scaled evenly by n squared: (2, 0, 0, 0) gives 4 on the diagonal.
    dcm[0][0] = static_cast<float>(ww + xx - yy - zz);
    dcm[0][1] = static_cast<float>(2.0 * (x * y - w * z));
    dcm[0][2] = static_cast<float>(2.0 * (w * y + x * z));
    dcm[1][0] = static_cast<float>(2.0 * (x * y + w * z));
    dcm[1][1] = static_cast<float>(ww - xx + yy - zz);
    dcm[1][2] = static_cast<float>(2.0 * (y * z - w * x));
    dcm[2][0] = static_cast<float>(2.0 * (x * z - w * y));
    dcm[2][1] = static_cast<float>(2.0 * (w * x + y * z));
    dcm[2][2] = static_cast<float>(ww - xx - yy + zz);
}

void mavlink_dcm_to_euler(const float dcm[3][3], float *roll, float *pitch, float *yaw)
{
    // Clamped so that rounding slightly past +-1 gives +-pi/2 and not NaN.
    const float sinPitch = std::fmax(-1.0f, std::fmin(1.0f, -dcm[2][0]));
    const float theta = std::asin(sinPitch);
    float phi;
    float psi;
    // With the nose straight up or down, the elements used in the last branch shrink to rounding
    // noise, and roll and yaw turn about the same axis. Roll is set to 0 and yaw takes the
    // combined angle, here yaw minus roll: roll 0.2 and yaw 0.5 give 0.3.
    if (std::fabs(theta - static_cast<float>(M_PI_2)) < 1.0e-3f) {
        phi = 0.0f;
        psi = std::atan2(dcm[1][2], dcm[0][2]);
    } else if (std::fabs(theta + static_cast<float>(M_PI_2)) < 1.0e-3f) {
        phi = 0.0f;
        // Nose down, the combined angle is yaw plus roll: 0.2 and 0.5 give 0.7.
        psi = std::atan2(-dcm[1][2], -dcm[0][2]);
    } else {
        // Both arguments carry the factor cos(pitch), which is positive here and cancels in atan2.
        phi = std::atan2(dcm[2][1], dcm[2][2]);
        psi = std::atan2(dcm[1][0], dcm[0][0]);
    }
    *roll = phi;
    *pitch = theta;
    *yaw = psi;
}

void mavlink_quaternion_to_euler(const float quaternion[4], float *roll, float *pitch, float *yaw)
{
    float dcm[3][3];
    mavlink_quaternion_to_dcm(quaternion, dcm);
    mavlink_dcm_to_euler(dcm, roll, pitch, yaw);
}

void mavlink_euler_to_quaternion(float roll, float pitch, float yaw, float quaternion[4])
{
    const double cr = std::cos(roll / 2.0);
    const double sr = std::sin(roll / 2.0);
    const double cp = std::cos(pitch / 2.0);
    const double sp = std::sin(pitch / 2.0);
    const double cy = std::cos(yaw / 2.0);
    const double sy = std::sin(yaw / 2.0);
    // The sign is left as it falls: a yaw of 270 degrees gives w = -0.707 and z = 0.707, the same
    // rotation as w = 0.707 and z = -0.707.
    quaternion[0] = static_cast<float>(cr * cp * cy + sr * sp * sy);
    quaternion[1] = static_cast<float>(sr * cp * cy - cr * sp * sy);
    quaternion[2] = static_cast<float>(cr * sp * cy + sr * cp * sy);
    quaternion[3] = static_cast<float>(cr * cp * sy - sr * sp * cy);
}

void mavlink_euler_to_dcm(float roll, float pitch, float yaw, float dcm[3][3])
{
    float quaternion[4];
    mavlink_euler_to_quaternion(roll, pitch, yaw, quaternion);
    mavlink_quaternion_to_dcm(quaternion, dcm);
}

void mavlink_dcm_to_quaternion(const float dcm[3][3], float quaternion[4])
{
    // Shepperd's method: take the largest of the four diagonal combinations for stability.
    const double trace = static_cast<double>(dcm[0][0]) + dcm[1][1] + dcm[2][2];
    double w, x, y, z;
    // In each branch s is four times the size of the chosen component. For a rotation matrix it is
    // at least 2, so the divisions stay accurate. The identity has trace 3, so s = 4 and w = 1.
    if (trace > 0.0) {
        const double s = std::sqrt(trace + 1.0) * 2.0;
        w = 0.25 * s;
        x = (dcm[2][1] - dcm[1][2]) / s;
        y = (dcm[0][2] - dcm[2][0]) / s;
        z = (dcm[1][0] - dcm[0][1]) / s;
    } else if (dcm[0][0] > dcm[1][1] && dcm[0][0] > dcm[2][2]) {
        // A half turn about x has the diagonal 1, -1, -1: s = 4, x = 1 and w = 0.
        const double s = std::sqrt(1.0 + dcm[0][0] - dcm[1][1] - dcm[2][2]) * 2.0;
        w = (dcm[2][1] - dcm[1][2]) / s;
        x = 0.25 * s;
        y = (dcm[0][1] + dcm[1][0]) / s;
        z = (dcm[0][2] + dcm[2][0]) / s;
    } else if (dcm[1][1] > dcm[2][2]) {
        const double s = std::sqrt(1.0 + dcm[1][1] - dcm[0][0] - dcm[2][2]) * 2.0;
        w = (dcm[0][2] - dcm[2][0]) / s;
        x = (dcm[0][1] + dcm[1][0]) / s;
        y = 0.25 * s;
        z = (dcm[1][2] + dcm[2][1]) / s;
    } else {
        const double s = std::sqrt(1.0 + dcm[2][2] - dcm[0][0] - dcm[1][1]) * 2.0;
        w = (dcm[1][0] - dcm[0][1]) / s;
        x = (dcm[0][2] + dcm[2][0]) / s;
        y = (dcm[1][2] + dcm[2][1]) / s;
        z = 0.25 * s;
    }
    // A quaternion and its negative are the same rotation; the one with w not negative is
    // returned.
    if (w < 0.0) {
        w = -w; x = -x; y = -y; z = -z;
    }
    quaternion[0] = static_cast<float>(w);
    quaternion[1] = static_cast<float>(x);
    quaternion[2] = static_cast<float>(y);
    quaternion[3] = static_cast<float>(z);
}
