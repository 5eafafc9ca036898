/*
 * One icon identifier, kept here so that its users share the number.
 */
#pragma once
#define IDI_PAGENTA 100
