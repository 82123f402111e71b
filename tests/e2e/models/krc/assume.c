int main()
{
  int x=0; int s=0;
  x=inc(x);
  s=1;
}
int inc(int v)
{
  int k=0;
  return v+1;
}
