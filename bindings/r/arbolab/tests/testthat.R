library(testthat)
library(arbolab)
test_check("arbolab")
