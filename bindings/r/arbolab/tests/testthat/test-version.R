# The package's version is the CMake project's (given by ctest).
test_that("the package's version is the project's", {
  project <- Sys.getenv("ARBOLAB_VERSION")
  skip_if(!nzchar(project), "the project's version is not given")
  expect_identical(as.character(packageVersion("arbolab")), project)
})
