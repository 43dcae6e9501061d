/*
 * Compares two 3D vectors component by component within a tolerance, and prints both vectors when
 * they differ.
 */
#pragma once
// Vector comparison for the scene model's tests: each component within Tolerance.

#include <QVector3D>

#include <gtest/gtest.h>

#include <cmath>

inline testing::AssertionResult VectorNear(const QVector3D& Actual, const QVector3D& Expected,
                                           float Tolerance = 1e-4f) {
    // Written as "not within tolerance" so that a NaN component also fails.
    for (int i = 0; i < 3; ++i)
        if (!(std::abs(Actual[i] - Expected[i]) <= Tolerance))
            return testing::AssertionFailure()
                   << "(" << Actual.x() << ", " << Actual.y() << ", " << Actual.z() << ") is not ("
                   << Expected.x() << ", " << Expected.y() << ", " << Expected.z() << ")";
    return testing::AssertionSuccess();
}
