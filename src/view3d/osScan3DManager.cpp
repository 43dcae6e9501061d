/*
 * Creates the manager together with its own empty scan data storage.
 */
#include "osScan3DManager.h"

TScan3DManager::TScan3DManager() : FScanData(std::make_unique<TScan3DBlockDataStorage>()) {}

TScan3DManager::~TScan3DManager() = default;
