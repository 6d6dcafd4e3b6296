// The OpenCL source of the accelerated demosaic, built by the develop pipeline's context.
8204 OPENCL_SOURCE "DemosaikKernels.cl"
